unit Extra;

interface

const
  Limit = 20;

type
  TOther = class
  end;

implementation

const
  Hidden = 1;

end.
