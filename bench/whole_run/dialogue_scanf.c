/* The same dialogue done with the C library's scanf and printf: the yardstick
   for a whole run's instruction count. */
#include <stdio.h>

int main(void) {
  double first = 0, second = 0;
  int c;
  fputs("Zadej 2 cisla: ", stdout);
  if (scanf("%lf %lf", &first, &second) != 2) return 1;
  while ((c = getchar()) != EOF && c != '\n') {
  }
  printf("Nejvetsi z cisel %.3f %.3f je %.3f\r\n", first, second,
         first > second ? first : second);
  while ((c = getchar()) != EOF && c != '\n') {
  }
  return 0;
}
