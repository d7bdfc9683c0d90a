{ Free Pascal's own words, and comments that nest in its modes:
  { this inner comment } does not end the outer one }
unit Nesting;

interface

type
  generic TBox<T> = class
    Value: T;
  end;
  TIntBox = specialize TBox<Integer>;
  TFlags = bitpacked record
    A, B: Boolean;
  end;

operator + (const A, B: TIntBox) R: TIntBox;

implementation

(* paren comments (* nest *) too *)
operator + (const A, B: TIntBox) R: TIntBox;
begin
  R.Value := A.Value + B.Value;
end;

{$modeswitch nestedcomments-}
{ without nesting { this } closes here }
{$mode delphi}
{ Delphi { never } nests }
var generic, specialize: Integer;

end.
