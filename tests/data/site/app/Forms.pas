unit Forms;

interface

uses Twin;

implementation

uses shared.utils;

end.
