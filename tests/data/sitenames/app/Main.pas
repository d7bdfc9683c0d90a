program Main;

uses Base, Extra, Plat;

var
  Thing: TThing;
  Local: TOther;

begin
  Thing := TThing.Create;
  Log('start');
  Writeln(Limit, Hidden, Unknown, PlatName);
end.
