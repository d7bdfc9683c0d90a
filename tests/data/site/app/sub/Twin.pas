unit Twin;
{ the nearer of two units named Twin for the app folder }
end.
