// The tidal glass: a metaball field of the masses, cut at the surface threshold with a soft edge,
// shaded as glass from the field's slope (body, highlight, rim) with a glow around each blob, over
// the tank's colour, which stays exact where no blob reaches.

// @function tidal_v vertex
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function tidal_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform TidalU {
    vec4 bodyCol; vec4 specCol; vec4 rimCol; vec4 glowCol; vec4 bgCol;
    float aspect; float iso; float soft; float normalScale;
    float specPower; float fresPower; float glowAmt; float brightness;
    uint count; uint zero0; uint zero1; uint zero2;
};
// Twenty-four 16-byte masses: centre in uv, radius, 0.
layout(std140, FRAGMENT_BUFFER(1)) uniform TidalMasses { vec4 masses[24]; };
in vec2 vUV;
layout(location = 0) out vec4 outColor;
void main() {
    vec2 p = vec2(vUV.x * aspect, vUV.y);
    // Each mass adds (r / d)^4: steep enough that blobs stay apart until they come close, so the
    // open tank between them keeps its colour.
    float f = 0.0;
    vec2 grad = vec2(0.0);
    // Sixteen masses at most (the most any quality draws), in a loop of fixed length that reads
    // each at a constant place: the software rasteriser then fetches it once for all pixels
    // rather than once per pixel, as it does for a varying index, and one reciprocal serves both
    // the field and its slope.
    uint n = min(count, 16u);
    for (uint i = 0u; i < 16u; ++i) {
        if (i < n) {
            vec4 m = masses[i];
            vec2 d = p - vec2(m.x * aspect, m.y);
            float inv = 1.0 / max(dot(d, d), 1e-8);
            float r2 = m.z * m.z;
            float q = r2 * r2 * inv * inv;
            f += q;
            grad -= (4.0 * q * inv) * d;
        }
    }
    // The glow fades to nothing well before the surface, so the open tank keeps its exact colour.
    float glow = glowAmt * smoothstep(0.35 * iso, iso, f);
    vec3 colour = bgCol.rgb + glowCol.rgb * glow * 0.6;
    // Signed distance to the surface, estimated from the field's slope: a soft edge in uv units.
    float slope = max(length(grad), 1e-4);
    float inside = (f - iso) / slope;
    float coverage = smoothstep(-soft, soft, inside);
    if (coverage > 0.0) {
        // The surface's height is 1 - iso / f: steep at the rim, flat over each centre and across
        // the saddles between merged blobs, so no crease catches the light.
        vec3 nrm = normalize(vec3(-normalScale * iso * grad / (f * f), 1.0));
        vec3 light = normalize(vec3(-0.45, -0.55, 0.7));
        float diffuse = max(dot(nrm, light), 0.0);
        float spec = pow(max(dot(reflect(-light, nrm), vec3(0.0, 0.0, 1.0)), 0.0), specPower);
        float rim = pow(1.0 - clamp01(nrm.z), fresPower);
        vec3 glass = bodyCol.rgb * (0.55 + 0.6 * diffuse) + rimCol.rgb * rim * 0.9 + specCol.rgb * spec;
        glass += glowCol.rgb * glowAmt * 0.35;
        glass *= 0.8 + 0.4 * brightness;
        colour = mix(colour, glass, coverage);
    }
    outColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
