namespace fixture {
namespace {
double Scale(double x) { return x / 2; }
}  // namespace

double Second() { return Scale(3); }
}  // namespace fixture
