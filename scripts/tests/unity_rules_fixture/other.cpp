namespace fixture {
namespace {
int Scale(int x) { return 3 * x; }
}  // namespace

int Other() { return Scale(1); }
}  // namespace fixture
