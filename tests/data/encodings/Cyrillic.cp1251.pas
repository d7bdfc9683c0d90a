unit Privet;
{  омментарий: ЂЄлкаї є 5 Ч И10 }
interface

const
  Greeting = '«дравствуй, мир!';
  Sign = 'є'; // «нак

implementation

end.
