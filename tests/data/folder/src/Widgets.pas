unit Widgets;

interface

uses Classes;

type
  TWidget = class(TComponent)
  public
    constructor Create(AOwner: TComponent); override;
  end;

  TWidgetList = class(TList)
  end;

implementation

{$I widgets.inc}

constructor TWidget.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
end;

end.
