unit Base;
{ A unit whose class is declared in an include of its interface and whose
  method bodies lie in an include of its implementation. }

interface

{$I basetypes.inc}

const
  Limit = 10;

procedure Log(const S: string);

implementation

{$I basebodies.inc}

procedure Log(const S: string);
begin
end;

end.
