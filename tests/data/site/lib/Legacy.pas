unit Legacy;
{ café in Windows-1252 }
end.
