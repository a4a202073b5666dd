// The fractal tree skin: stroke quads the CPU writes every frame (six 32-byte vertices a segment),
// placed from tree space (root near the bottom, y up, one unit half the drawable's height) and
// softened across the stroke's width.

// @function fractal_tree_v vertex
struct TreeVertex { vec2 pos; float side; float zero; vec4 color; };
layout(std430, VERTEX_BUFFER(0)) readonly buffer TreeVertices { TreeVertex treeVerts[]; };
layout(std140, VERTEX_BUFFER(1)) uniform TreeU { float viewAspect; float fit; float zero0; float zero1; };
// A segment's six vertices share one colour: flat saves interpolating it across every pixel.
flat out vec4 vColor;
out float vSide;
void main() {
    TreeVertex v = treeVerts[gl_VertexID];
    // Tree space is square: x shrinks by the drawable's aspect so branches keep their angles.
    gl_Position = vec4(v.pos.x * fit / max(viewAspect, 1e-4), v.pos.y * fit, 0.0, 1.0);
    vColor = v.color;
    vSide = v.side;
}

// @function fractal_tree_f fragment
flat in vec4 vColor;
in float vSide;
layout(location = 0) out vec4 outColor;
void main() {
    // Full in the middle of the stroke, fading toward both edges; thin twigs (a pixel or less
    // wide) keep most of their colour because their fragments sit near the middle. A parabola:
    // on a software rasteriser every instruction here is paid per pixel of 65,000 triangles.
    outColor = vec4(vColor.rgb, vColor.a * (1.0 - 0.7 * vSide * vSide));
}
