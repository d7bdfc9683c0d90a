unit Places platform;

// Directive words read by their place: reserved where they mean something,
// identifiers everywhere else.

interface

uses
  System.Classes;

type
  TReader = class sealed(TComponent)
  strict private
    FRead, FIndex: Integer;
    FDefault: string;
  private
    procedure SetIndex(const Value: Integer); virtual; abstract;
  protected
    function Read(var Buffer; Count: Longint): Longint; override; final;
    procedure WMPaint(var Message: TMessage); message WM_PAINT;
  public
    class operator Add(const A, B: TReader): TReader; inline;
    property Index: Integer index 1 read FIndex write SetIndex stored False default 0;
    property Items[Index: Integer]: string read FDefault; default;
    property Name: string read FDefault implements IName;
  published
    property Write: Integer read FRead nodefault;
  end deprecated 'use TStreamReader';

  TNotify = reference to procedure(Sender: TObject);
  TCallback = function(Code: Integer): Integer; stdcall;
  TPoint = record helper for TPointF
    function Length: Single;
  end;

var
  Message: TMessage;
  Platform: Integer absolute Message;

function MessageBoxA(Wnd: THandle; Text: PChar): Integer; stdcall;
  external 'user32.dll' name 'MessageBoxA' delayed;
procedure Register;

implementation

procedure Register;
var
  Index, Default, Read: Integer;
  Stream: TStream;
begin
  Index := 0;
  Default := Index + Read;
  Stream.Read(Index, SizeOf(Index));
  Stream.Write(Default, 4);
  Obj.Message := 1;
  GetTypeRegistry().Register(Stream);
  if Assigned(Platform) then Exit;
end;

end.
