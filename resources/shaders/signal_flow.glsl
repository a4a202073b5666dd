// The signal-flow schematic: ribbons, soft glows and atlas captions, all positioned in drawable
// pixels with the origin at the top left (y down); the viewport size rides at vertex index 1.

// @function sf_line_v vertex
struct SFVertex { vec2 pos; vec2 pad; vec4 color; };
layout(std430, VERTEX_BUFFER(0)) readonly buffer SFLineVertices { SFVertex lineVerts[]; };
layout(std430, VERTEX_BUFFER(1)) readonly buffer SFLineViewport { vec2 viewport; };
out vec4 vColor;
void main() {
    SFVertex v = lineVerts[gl_VertexID];
    gl_Position = vec4(v.pos.x / viewport.x * 2.0 - 1.0, 1.0 - v.pos.y / viewport.y * 2.0, 0.0, 1.0);
    vColor = v.color;
}

// @function sf_line_f fragment
in vec4 vColor;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = vColor;
}

// @function sf_point_v vertex
// One glow per instance: a quad of four strip vertices around the record's centre (point sprites
// are capped in size on some rasterisers, and a halo may be wider than that).
struct SFPointVertex { vec2 pos; float size; float pad; vec4 color; };
layout(std430, VERTEX_BUFFER(0)) readonly buffer SFPointVertices { SFPointVertex pointVerts[]; };
layout(std430, VERTEX_BUFFER(1)) readonly buffer SFPointViewport { vec2 viewport; };
out vec2 vLocal;
out vec4 vColor;
void main() {
    SFPointVertex p = pointVerts[gl_InstanceID];
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    vec2 at = p.pos + corner * (p.size * 0.5);
    vLocal = corner;
    vColor = p.color;
    gl_Position = vec4(at.x / viewport.x * 2.0 - 1.0, 1.0 - at.y / viewport.y * 2.0, 0.0, 1.0);
}

// @function sf_point_f fragment
in vec2 vLocal;
in vec4 vColor;
layout(location = 0) out vec4 outColor;
void main() {
    float r = length(vLocal);
    if (r >= 1.0) {
        discard;
    }
    // Strongest at the centre, nothing at the rim.
    float fall = 1.0 - r;
    outColor = vec4(vColor.rgb, vColor.a * fall * fall);
}

// @function sf_tex_v vertex
struct SFTexVertex { vec2 pos; vec2 uv; vec4 color; };
layout(std430, VERTEX_BUFFER(0)) readonly buffer SFTexVertices { SFTexVertex texVerts[]; };
layout(std430, VERTEX_BUFFER(1)) readonly buffer SFTexViewport { vec2 viewport; };
out vec2 vUV;
out vec4 vColor;
void main() {
    SFTexVertex v = texVerts[gl_VertexID];
    gl_Position = vec4(v.pos.x / viewport.x * 2.0 - 1.0, 1.0 - v.pos.y / viewport.y * 2.0, 0.0, 1.0);
    vUV = v.uv;
    vColor = v.color;
}

// @function sf_tex_f fragment
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D atlas;
in vec2 vUV;
in vec4 vColor;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = vec4(vColor.rgb, vColor.a * texture(atlas, vUV).a);
}
