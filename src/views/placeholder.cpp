// Subsystem library views; its sources are added here as they land.
namespace gl::views {
int placeholderSymbol() { return 0; }
}
