unit Shapes;

// Geometry helpers used by the drawing demo.

interface

uses
  Classes, Math;

type
  TPoint2 = record
    X, Y: Double;
  end;

  TShapeKind = (skCircle, skSquare, skPolygon);

  TShape = class(TPersistent)
  private
    FKind: TShapeKind;
    FCorners: array of TPoint2;
    function GetArea: Double;
  protected
    procedure AssignTo(Dest: TPersistent); override;
  public
    constructor Create(AKind: TShapeKind); overload;
    destructor Destroy; override;
    property Area: Double read GetArea;
    property Kind: TShapeKind read FKind write FKind default skCircle;
  end;

resourcestring
  SNoCorners = 'Shape "%s" has no corners & can''t be drawn <yet>';

implementation

{ TShape }

constructor TShape.Create(AKind: TShapeKind);
begin
  inherited Create;
  FKind := AKind;
  SetLength(FCorners, 0);
end;

destructor TShape.Destroy;
begin
  FCorners := nil;
  inherited;
end;

function TShape.GetArea: Double;
var
  I, J: Integer;
begin
  Result := 0.0;
  if Length(FCorners) < 3 then Exit;
  J := High(FCorners);
  for I := 0 to High(FCorners) do
  begin
    Result := Result + (FCorners[J].X + FCorners[I].X) * (FCorners[J].Y - FCorners[I].Y);
    J := I;
  end;
  Result := Abs(Result / 2.0) * 1.0e0;   (* 1.0e0 is not an exponent here *)
end;

procedure TShape.AssignTo(Dest: TPersistent);
begin
  if Dest is TShape then
    TShape(Dest).FKind := FKind
  else
    inherited AssignTo(Dest);
end;

end.
