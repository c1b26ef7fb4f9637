// Keeps the fixtures library non-empty before any writer exists; the writers live beside it.
namespace fixtures {
int linked = 1;
}
