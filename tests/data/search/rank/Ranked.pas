unit Ranked;

{ Names that each match the query "List" in another way, for the search's
  ranking: the same text, the same text in other letters, a prefix, a part
  that begins a word, the initials of words, a part inside a word, the
  letters in order; and one that does not match at all. }

interface

const
  LightSet = 7;
  Blisters = 6;
  LoadIndexSaveTable = 5;
  TStringList = 4;
  ListBox = 3;
  LIST = 2;
  List = 1;
  Lis = 0;

implementation

end.
