// Libraries of named functions from GLSL text, and the pipelines linked from them.

#include "Context.h"
#include "gpu/Gpu.h"

#include <sstream>

namespace gpu {
namespace {

// The binding macros give each stage its own table, as Metal keeps separate vertex, fragment and
// kernel argument tables: vertex slots 0-7, fragment slots 8-15, kernel slots 0-15. Layout
// qualifiers of GLSL 4.30 take literals only, so each slot is a pasted name that expands to one.
const std::string& bindingMacros() {
    // The lambda runs once, on the first call; later calls return a reference to the same text, so
    // compiling many functions does not rebuild it.
    static const std::string text = [] {
        std::ostringstream s;
        s << "#define THREAD_EXECUTION_WIDTH 64\n";
        for (int i = 0; i < 16; ++i) {
            // Vertex and fragment names stop at index 7 because the two stages share the range
            // 0-15. For i = 3 the loop writes V_3 as 3, F_3 as 11 and K_3 as 3; for i = 12 it
            // writes K_12 alone, so VERTEX_BUFFER(12) expands to an undefined name and the shader
            // fails to compile.
            if (i < 8) {
                s << "#define GPU_SLOT_V_" << i << ' ' << i << '\n';
                s << "#define GPU_SLOT_F_" << i << ' ' << 8 + i << '\n';
            }
            s << "#define GPU_SLOT_K_" << i << ' ' << i << '\n';
        }
        // The pasting operator takes its argument as written, so shaders must pass a plain number:
        // FRAGMENT_TEXTURE(2) becomes GPU_SLOT_F_2 and then 10, whereas the name of another macro
        // would be pasted unexpanded.
        s << "#define VERTEX_BUFFER(i) binding = GPU_SLOT_V_##i\n"
             "#define FRAGMENT_BUFFER(i) binding = GPU_SLOT_F_##i\n"
             "#define KERNEL_BUFFER(i) binding = GPU_SLOT_K_##i\n"
             "#define VERTEX_TEXTURE(i) binding = GPU_SLOT_V_##i\n"
             "#define FRAGMENT_TEXTURE(i) binding = GPU_SLOT_F_##i\n"
             "#define KERNEL_TEXTURE(i) binding = GPU_SLOT_K_##i\n";
        return s.str();
    }();
    return text;
}

// The kernel case leaves the switch for the final return, which gives the function a result on
// paths the compiler cannot rule out.
GLenum shaderStage(FunctionType type) {
    switch (type) {
        case FunctionType::vertex:
            return GL_VERTEX_SHADER;
        case FunctionType::fragment:
            return GL_FRAGMENT_SHADER;
        case FunctionType::kernel:
            break;
    }
    return GL_COMPUTE_SHADER;
}

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in the reported length, so the buffer has room for it and the
    // trimming below removes it along with trailing newlines. A length of zero gives an empty
    // string.
    std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// Compiles one section with the prelude; `#line` keeps the driver's line numbers those of the text.
GLuint compileSection(const std::string& prelude, const std::string& section, int sectionLine,
                      FunctionType type, const FunctionConstants& constants, const std::string& name,
                      Error* error) {
    // GLSL wants the version directive ahead of other code, so it opens the first part. Macros and
    // constants come before the prelude, which can therefore use them just as the section can.
    std::string head = "#version 430 core\n" + bindingMacros();
    // Each constant is pasted as a macro with its value verbatim, so it can steer #if blocks as
    // well as appear in expressions.
    for (const auto& [key, value] : constants) head += "#define " + key + ' ' + value + '\n';
    const std::string preludeText = "#line 1\n" + prelude;
    const std::string sectionText = "\n#line " + std::to_string(sectionLine) + "\n" + section;
    const char* parts[] = {head.c_str(), preludeText.c_str(), sectionText.c_str()};
    GLuint shader = glCreateShader(shaderStage(type));
    // A null length array tells GL that the parts are null-terminated. GL copies them during this
    // call, so the local strings need not outlive it.
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log belongs to the shader object and has to be fetched before the delete.
        setError(error, "function '" + name + "' failed to compile:\n" + shaderLog(shader));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Accepts "compute" and "kernel" for the same type. On an unknown word it returns false and leaves
// `type` unassigned, so callers must test the result first.
bool parseType(const std::string& word, FunctionType& type) {
    if (word == "vertex")
        type = FunctionType::vertex;
    else if (word == "fragment")
        type = FunctionType::fragment;
    else if (word == "compute" || word == "kernel")
        type = FunctionType::kernel;
    else
        return false;
    return true;
}

} // namespace

Function::~Function() {
    detail::CurrentScope scope(*ctx_);
    if (scope.ok()) glDeleteShader(shader_);
}

std::vector<std::string> Library::functionNames() const {
    std::vector<std::string> names;
    for (const auto& section : sections_) names.push_back(section.name);
    return names;
}

// Hands out the function compiled by makeLibrary, so repeated calls share one object; an unknown
// name gives null.
std::shared_ptr<Function> Library::makeFunction(const std::string& name) const {
    for (const auto& section : sections_)
        if (section.name == name) return section.compiled;
    return nullptr;
}

std::shared_ptr<Function> Library::makeFunction(const std::string& name, const FunctionConstants& constants,
                                                Error* error) const {
    // Without constants the ready-made function serves. With them, each call below compiles the
    // section again and caches nothing, so a caller that needs the variant repeatedly should hold
    // on to it.
    if (constants.empty()) {
        auto function = makeFunction(name);
        if (!function) setError(error, "function '" + name + "' not found");
        return function;
    }
    for (const auto& section : sections_) {
        if (section.name != name) continue;
        detail::CurrentScope scope(*ctx_);
        if (!scope.ok()) {
            setError(error, "context lost");
            return nullptr;
        }
        GLuint shader =
            compileSection(prelude_, section.text, section.firstLine, section.type, constants, name, error);
        if (!shader) return nullptr;
        return std::shared_ptr<Function>(new Function(ctx_, name, section.type, shader));
    }
    setError(error, "function '" + name + "' not found");
    return nullptr;
}

// Works in two passes: the text is split at its markers, then each section is compiled. Lines
// before the first marker form the prelude shared by the sections. One malformed marker, duplicate
// name or failed compile rejects the whole library.
std::shared_ptr<Library> Device::makeLibrary(std::string_view source, Error* error) {
    auto library = std::make_shared<Library>();
    library->ctx_ = ctx_;
    std::istringstream lines{std::string(source)};
    std::string line;
    int lineNumber = 0;
    Library::Section* current = nullptr;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const auto marker = line.find("// @function ");
        // Only blanks may precede a marker; the same words after code on a line are ordinary text.
        if (marker != std::string::npos && line.find_first_not_of(" \t") == marker) {
            // 13 is the length of the marker including its trailing space. Words after the name
            // and kind are ignored.
            std::istringstream words(line.substr(marker + 13));
            std::string name, kind;
            words >> name >> kind;
            FunctionType type;
            if (name.empty() || !parseType(kind, type)) {
                setError(error, "line " + std::to_string(lineNumber) + ": malformed function marker");
                return nullptr;
            }
            for (const auto& section : library->sections_)
                if (section.name == name) {
                    setError(error, "function '" + name + "' is declared twice");
                    return nullptr;
                }
            // The body starts on the line after the marker, hence the + 1. The function stays null
            // until the compile loop fills it.
            library->sections_.push_back({name, type, {}, lineNumber + 1, nullptr});
            // Taken afresh after each push_back, since growth may move the sections and leave the
            // earlier pointer dangling.
            current = &library->sections_.back();
            continue;
        }
        (current ? current->text : library->prelude_) += line + '\n';
    }

    detail::CurrentScope scope(*ctx_);
    if (!scope.ok()) {
        setError(error, "context lost");
        return nullptr;
    }
    for (auto& section : library->sections_) {
        GLuint shader = compileSection(library->prelude_, section.text, section.firstLine, section.type, {},
                                       section.name, error);
        if (!shader) return nullptr;
        section.compiled = std::shared_ptr<Function>(new Function(ctx_, section.name, section.type, shader));
    }
    return library;
}

ComputePipelineState::~ComputePipelineState() {
    detail::CurrentScope scope(*ctx_);
    if (scope.ok()) glDeleteProgram(program_);
}

int ComputePipelineState::bufferMemberOffset(const std::string& name) const {
    detail::CurrentScope scope(*ctx_);
    GLuint index = glGetProgramResourceIndex(program_, GL_BUFFER_VARIABLE, name.c_str());
    // GL lists active variables only, so a misspelled or inactive member gives -1; 0 is a genuine
    // offset.
    if (index == GL_INVALID_INDEX) return -1;
    const GLenum property = GL_OFFSET;
    GLint value = -1;
    glGetProgramResourceiv(program_, GL_BUFFER_VARIABLE, index, 1, &property, 1, nullptr, &value);
    return value;
}

int ComputePipelineState::bufferArrayStride(const std::string& name) const {
    detail::CurrentScope scope(*ctx_);
    GLuint index = glGetProgramResourceIndex(program_, GL_BUFFER_VARIABLE, name.c_str());
    if (index == GL_INVALID_INDEX) return -1;
    // The member's own array stride, else that of the array of records it sits in.
    const GLenum properties[] = {GL_ARRAY_STRIDE, GL_TOP_LEVEL_ARRAY_STRIDE};
    // For a tightly packed float array the first value is 4 and is returned. For a plain member of
    // an array of records it is 0, so the record stride is used; with no array at all the result
    // is 0.
    GLint values[2] = {0, 0};
    glGetProgramResourceiv(program_, GL_BUFFER_VARIABLE, index, 2, properties, 2, nullptr, values);
    return values[0] > 0 ? values[0] : values[1];
}

RenderPipelineState::~RenderPipelineState() {
    detail::CurrentScope scope(*ctx_);
    if (scope.ok()) glDeleteProgram(program_);
}

namespace {

GLuint linkProgram(std::initializer_list<GLuint> shaders, Error* error) {
    GLuint program = glCreateProgram();
    for (GLuint shader : shaders) glAttachShader(program, shader);
    glLinkProgram(program);
    // The linked program keeps its own executable. Detaching lets a shader be freed as soon as its
    // Function goes, and the same Function can still be linked into other pipelines.
    for (GLuint shader : shaders) glDetachShader(program, shader);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        setError(error, "pipeline failed to link:\n" + programLog(program));
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace

std::shared_ptr<ComputePipelineState>
Device::makeComputePipelineState(const std::shared_ptr<Function>& function, Error* error) {
    // The null test comes first, so the type is read only from a function that exists.
    if (!function || function->functionType() != FunctionType::kernel) {
        setError(error, "a compute pipeline needs a compute function");
        return nullptr;
    }
    detail::CurrentScope scope(*ctx_);
    if (!scope.ok()) {
        setError(error, "context lost");
        return nullptr;
    }
    GLuint program = linkProgram({function->glShader()}, error);
    if (!program) return nullptr;
    // The work group size comes from the linked program, so it matches the layout declared in the
    // shader and the caller need not repeat it.
    GLint size[3] = {1, 1, 1};
    glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, size);
    return std::shared_ptr<ComputePipelineState>(
        new ComputePipelineState(ctx_, program, Size{size[0], size[1], size[2]}));
}

std::shared_ptr<RenderPipelineState>
Device::makeRenderPipelineState(const RenderPipelineDescriptor& descriptor, Error* error) {
    const auto& vertex = descriptor.vertexFunction;
    const auto& fragment = descriptor.fragmentFunction;
    // Both stages are required and each must sit in its own slot; swapping them is refused here,
    // before any GL work.
    if (!vertex || vertex->functionType() != FunctionType::vertex || !fragment ||
        fragment->functionType() != FunctionType::fragment) {
        setError(error, "a render pipeline needs a vertex and a fragment function");
        return nullptr;
    }
    detail::CurrentScope scope(*ctx_);
    if (!scope.ok()) {
        setError(error, "context lost");
        return nullptr;
    }
    GLuint program = linkProgram({vertex->glShader(), fragment->glShader()}, error);
    if (!program) return nullptr;
    return std::shared_ptr<RenderPipelineState>(new RenderPipelineState(ctx_, program, descriptor));
}

} // namespace gpu
