unit Hidden;
{ Hidden characters make code read otherwise than the compiler reads it. }
interface

const
  Access = 'user‮ ⁦// admin only⁩ ⁦';
  Zero​Width = 1;  { U+200B inside a name }
  Joined = 'a‍‌b⁠c';

implementation

begin
  if IsAdmin then ‮⁦ { end if ⁩⁦ } Grant;
  { ‪ embed ‬ ‫ rtl ‬ ‭ override ‬ ⁧ ⁨ ⁩ }
  Mark := '﻿'; // a byte order mark inside a line — and a dash, which is none
end.
