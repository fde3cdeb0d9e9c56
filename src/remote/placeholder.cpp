// Subsystem library remote; its sources are added here as they land.
namespace gl::remote {
int placeholderSymbol() { return 0; }
}
