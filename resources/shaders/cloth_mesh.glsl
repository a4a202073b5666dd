// The cloth mesh skin: a gridN × gridM lattice drawn as a line list whose vertex id is the lattice
// index. Each vertex is lifted by a slow ambient swell and by every live ripple, an expanding ring
// whose strength fades with its age; the lift moves the vertex up the picture (the mesh is seen a
// little from below) and lights the line where it is steep.

// @function cloth_v vertex
struct ClothRipple { vec2 uv; float age; float amp; };
layout(std140, VERTEX_BUFFER(0)) uniform ClothVU {
    vec4 lineCol; float time; float amb; float ringSpeed; float ringFreq; float ringWidth; float glow;
    float aspect; float soundEnv; uint gridN; uint gridM; uint rippleCount; uint reserved;
};
layout(std140, VERTEX_BUFFER(1)) uniform ClothRipples { ClothRipple ripples[20]; };
out float vLift;
void main() {
    int n = max(int(gridN), 2), m = max(int(gridM), 2);
    int col = gl_VertexID % n, row = gl_VertexID / n;
    // Mesh UV with v upward, so v = 1 is the top row of the picture.
    vec2 uv = vec2(float(col) / float(n - 1), float(row) / float(m - 1));
    float lift = amb * (sin(uv.x * 7.0 * aspect + time * 0.9) * cos(uv.y * 5.0 - time * 0.7) +
                        0.6 * sin((uv.x * aspect + uv.y) * 11.0 + time * 1.4));
    uint count = min(rippleCount, 20u);
    for (uint r = 0u; r < count; ++r) {
        ClothRipple rp = ripples[r];
        // Rings are round on screen: distances in view heights.
        float dist = length((uv - rp.uv) * vec2(aspect, 1.0));
        float x = dist - ringSpeed * rp.age;
        float envelope = exp(-(x * ringWidth) * (x * ringWidth));
        lift += rp.amp * exp(-2.0 * rp.age) * envelope * cos(x * ringFreq);
    }
    vLift = lift;
    vec2 ndc = (uv * 2.0 - 1.0) * 0.97;
    gl_Position = vec4(ndc.x, ndc.y + 3.0 * lift, 0.0, 1.0);
}

// @function cloth_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform ClothFU {
    vec4 lineCol; float time; float amb; float ringSpeed; float ringFreq; float ringWidth; float glow;
    float aspect; float soundEnv; uint gridN; uint gridM; uint rippleCount; uint reserved;
} fu; // named: the vertex stage's block holds the same member names
in float vLift;
layout(location = 0) out vec4 outColor;
void main() {
    float crest = fu.glow * abs(vLift) * 7.0;
    float a = clamp01(0.36 + crest + 0.05 * fu.soundEnv);
    vec3 colour = mix(fu.lineCol.rgb, vec3(1.0), clamp01(crest * 0.5 - 0.2));
    outColor = vec4(colour, a);
}
