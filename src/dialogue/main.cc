// Until the dialogue exists the program does nothing and ends with 0.
int main() { return 0; }
