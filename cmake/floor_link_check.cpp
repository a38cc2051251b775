// A program that calls nothing: the build links it with one floor's whole library and the floors
// that floor may use, so that anything the floor calls outside them is left undefined.
int main() { return 0; }
