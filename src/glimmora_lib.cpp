// Anchor of the glimmora_lib static library; the folders under src/ add their sources to it.
namespace glimmora {
const char* libraryName()
{
    return "glimmora_lib";
}
} // namespace glimmora
