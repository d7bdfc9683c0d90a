unit Shared.Utils;

interface

uses Twin, System.SysUtils;

{$I ../inc/common.inc}

implementation
end.
