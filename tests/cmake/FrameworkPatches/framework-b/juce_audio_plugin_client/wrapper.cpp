// Sets value to 9, where the framework-a copy sets 1.
first line
value = 9;
last line
