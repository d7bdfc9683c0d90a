program Main;

uses Base, Extra, Plat;

var
  Thing: TThing;
  Local: TOther;

begin
  Thing := TThing.Create;
  Log('start');
  Writeln(Limit, Hidden, Unknown, PlatName);
  Writeln(Base.Limit, Extra.Limit, Thing.Limit);
end.
