// Subsystem library refdb; its sources are added here as they land.
namespace gl::refdb {
int placeholderSymbol() { return 0; }
}
