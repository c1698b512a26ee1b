/* A program that does nothing: the floor of any run's instruction count. */
int main(void) { return 0; }
