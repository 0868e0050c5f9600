#define A0 x
#define A1 A0 A0
#define A2 A1 A1
A2 A2
