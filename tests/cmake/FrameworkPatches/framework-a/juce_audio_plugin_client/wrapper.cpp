// Sets value to 1, between the first and last marker lines.
first line
value = 1;
last line
