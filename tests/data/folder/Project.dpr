program Project;

uses
  Widgets in 'src/Widgets.pas';

begin
  TWidget.Create(nil).Free;
end.
