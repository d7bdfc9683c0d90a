program AsmDemo;

{$APPTYPE CONSOLE}
{$IFDEF CPUX86
  this directive runs over
  three lines}
{$
  a brace comment, because the dollar ended the line }

function Swap32(Value: LongWord): LongWord; assembler;
asm
        BSWAP   EAX           // result in EAX
end;

function CountBits(Value: LongWord): Integer;
asm
        XOR     EDX, EDX
@@next: TEST    EAX, EAX      { loop until zero }
        JZ      @@end
        MOV     ECX, EAX
        AND     ECX, 1
        ADD     EDX, ECX
        SHR     EAX, 1
        JMP     @@next
@@end:  MOV     EAX, EDX
        {$IFDEF DEBUG} INT 3 {$ENDIF}
        MOV     ECX,0FFFFFFFFH
  (* a paren comment
     inside asm *) NOP
END;

var
  Asmx: Integer;
begin
  Asmx := Swap32($01020304) + CountBits(255);
  WriteLn(Asmx, #9, 'done', #$0A);
end.
