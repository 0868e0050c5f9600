#define D(x) x x
#define F(a, ...) D(a) __VA_ARGS__
F(D(D(y)), 1, 2)
#undef D
D(z)
