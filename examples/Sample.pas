unit Sample;

{ Tintwell demo unit: it exists to show every kind of token the viewer
  colors, so open it after changing the color preferences. }

interface

{$IFDEF DEBUG}
uses SysUtils, Classes;
{$ELSE}
uses SysUtils;
{$ENDIF}

const
  MaxItems = 100;
  Mask = $FF00;           // hexadecimal number
  Ratio = 1.5;            // decimal number with a fraction
  Greeting = 'It''s a sample';
  CrLf = #13#10;          (* character codes *)

type
  TShape = class(TObject)
  private
    FName: string;
    FArea: Double;
  public
    constructor Create(const AName: string);
    function Describe: string; virtual;
    property Name: string read FName write FName;
  end;

function Checksum(Value: Cardinal): Cardinal;

implementation

constructor TShape.Create(const AName: string);
begin
  inherited Create;
  FName := AName;
  FArea := 0.0;
end;

function TShape.Describe: string;
begin
  if FArea > Ratio then
    Result := FName + ': ' + FloatToStr(FArea) + CrLf
  else
    Result := Greeting + ' (' + FName + ')';
end;

(* A comment that runs
   over three lines,
   closed here *)
function Checksum(Value: Cardinal): Cardinal;
asm
        MOV     EAX, Value
        MOV     ECX, 4
@@loop: ROL     EAX, 5      // labels start with @@
        ADD     EAX, $1F
        DEC     ECX
        JNZ     @@loop
end;

procedure Fill(var Items: array of Integer);
var
  I: Integer;
begin
  for I := Low(Items) to High(Items) do
    Items[I] := (I * 2) mod MaxItems;
  {$R+} Items[0] := Mask and $0F;
end;

initialization
  Assert(Checksum(1) <> 0, 'checksum');
end.
