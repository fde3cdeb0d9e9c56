// Subsystem library viewers; its sources are added here as they land.
namespace gl::viewers {
int placeholderSymbol() { return 0; }
}
