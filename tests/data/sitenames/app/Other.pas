unit Other;

interface

uses Extra, Base;

const
  Doubled = Limit * 2;

implementation

end.
