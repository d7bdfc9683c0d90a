unit Plat;
interface
const PlatName = 'unix';
implementation
end.
