unit Plat;
interface
const PlatName = 'amiga';
implementation
end.
