// The tidal glass: a metaball field of the masses, cut at the surface threshold with a soft edge,
// shaded as glass from the field's slope (body, highlight, rim) with a glow around each blob, over
// the tank's colour, which stays exact where no blob reaches.

// @function tidal_v vertex
// The masses are the same for every pixel: each is put in the picture's coordinates once here,
// with its radius to the fourth power, and handed on flat: the software rasteriser reads a
// uniform block at a varying index once per pixel, where a flat input costs it nothing. A mass
// past the frame's count goes as radius 0, so it adds exactly nothing and the pixels sum all
// sixteen without a test.
layout(std140, VERTEX_BUFFER(0)) uniform TidalVU {
    vec4 bodyCol; vec4 specCol; vec4 rimCol; vec4 glowCol; vec4 bgCol;
    float aspect; float iso; float soft; float normalScale;
    float specPower; float fresPower; float glowAmt; float brightness;
    uint count; uint zero0; uint zero1; uint zero2;
};
layout(std140, VERTEX_BUFFER(1)) uniform TidalVMasses { vec4 masses[24]; };
out vec2 vUV;
// Sixteen masses at most (the most any quality draws): centre x, y and radius⁴ in each vec3.
flat out vec3 vMass[16];
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
    for (uint i = 0u; i < 16u; ++i) {
        vec4 m = masses[i];
        float r2 = m.z * m.z;
        vMass[i] = vec3(m.x * aspect, m.y, i < count ? r2 * r2 : 0.0);
    }
}

// @function tidal_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform TidalU {
    vec4 bodyCol; vec4 specCol; vec4 rimCol; vec4 glowCol; vec4 bgCol;
    float aspect; float iso; float soft; float normalScale;
    float specPower; float fresPower; float glowAmt; float brightness;
    uint count; uint zero0; uint zero1; uint zero2;
} fu; // named: the vertex stage's block holds the same member names
in vec2 vUV;
flat in vec3 vMass[16];
layout(location = 0) out vec4 outColor;
void main() {
    vec2 p = vec2(vUV.x * fu.aspect, vUV.y);
    // Each mass adds (r / d)^4: steep enough that blobs stay apart until they come close, so the
    // open tank between them keeps its colour. One reciprocal serves the field and its slope.
    float f = 0.0;
    vec2 grad = vec2(0.0);
    for (int i = 0; i < 16; ++i) {
        vec2 d = p - vMass[i].xy;
        float inv = 1.0 / max(dot(d, d), 1e-8);
        float q = vMass[i].z * inv * inv;
        f += q;
        grad -= (4.0 * q * inv) * d;
    }
    // The glow fades to nothing well before the surface, so the open tank keeps its exact colour.
    float glow = fu.glowAmt * smoothstep(0.35 * fu.iso, fu.iso, f);
    vec3 colour = fu.bgCol.rgb + fu.glowCol.rgb * glow * 0.6;
    // Signed distance to the surface, estimated from the field's slope: a soft edge in uv units.
    float slope = max(length(grad), 1e-4);
    float inside = (f - fu.iso) / slope;
    float coverage = smoothstep(-fu.soft, fu.soft, inside);
    if (coverage > 0.0) {
        // The surface's height is 1 - iso / f: steep at the rim, flat over each centre and across
        // the saddles between merged blobs, so no crease catches the light.
        vec3 nrm = normalize(vec3(-fu.normalScale * fu.iso * grad / (f * f), 1.0));
        vec3 light = normalize(vec3(-0.45, -0.55, 0.7));
        float diffuse = max(dot(nrm, light), 0.0);
        float spec = pow(max(dot(reflect(-light, nrm), vec3(0.0, 0.0, 1.0)), 0.0), fu.specPower);
        float rim = pow(1.0 - clamp01(nrm.z), fu.fresPower);
        vec3 glass = fu.bodyCol.rgb * (0.55 + 0.6 * diffuse) + fu.rimCol.rgb * rim * 0.9 + fu.specCol.rgb * spec;
        glass += fu.glowCol.rgb * fu.glowAmt * 0.35;
        glass *= 0.8 + 0.4 * fu.brightness;
        colour = mix(colour, glass, coverage);
    }
    outColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
