program Main;

uses
  Forms, Shared.Utils,
  Missing, Twin;

{$I 'app defs.inc'}
{$INCLUDE common.inc}
{$I+}
begin
  Run;
end.
