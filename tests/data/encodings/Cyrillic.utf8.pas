unit Privet;
{ Комментарий: «ёлка» № 5 — €10 }
interface

const
  Greeting = 'Здравствуй, мир!';
  Sign = '№'; // Знак

implementation

end.
