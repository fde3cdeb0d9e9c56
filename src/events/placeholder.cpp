// Subsystem library events; its sources are added here as they land.
namespace gl::events {
int placeholderSymbol() { return 0; }
}
