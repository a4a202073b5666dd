// The harmonograph's trail and beams, shared by the harmonograph and rosette skins (so the names
// and binding indices here are fixed for both). Figure space: the figures' points with y up, the
// clip ellipse's radii in the same units; one unit is half the drawable's shorter side times the
// fit. The square trail texture covers figure space from -2 to 2 on both axes, which holds
// the clip ellipse of any drawable up to an aspect of about 1.9.

// @function harmonograph_fs_v vertex
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function harmonograph_decay_f fragment
// The faded trail: the previous trail times keep, scaled down as a whole where its brightest
// channel passes maxAccum, so long dwelling neither grows without bound nor bleaches the beam's
// hue to white. Its output replaces the target (no blending).
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D previousTrail;
layout(std140, FRAGMENT_BUFFER(0)) uniform HarmonographDecayU { float keep; float maxAccum; float zero0; float zero1; };
in vec2 vUV;
layout(location = 0) out vec4 outColor;
void main() {
    vec4 c = texture(previousTrail, vUV) * keep;
    float peak = max(max(c.r, c.g), max(c.b, 1e-6));
    outColor = c * min(1.0, maxAccum / peak);
}

// @function harmonograph_beam_v vertex
// Points of figure space into the trail texture (clip space over -2..2); drawn as points (the
// halo, `size` texels across) or as a line strip (the core).
layout(std430, VERTEX_BUFFER(0)) readonly buffer HarmonographPoints { vec2 points[]; };
layout(std140, VERTEX_BUFFER(1)) uniform HarmonographBeamU { vec4 color; float alpha; float size; float zero0; float zero1; };
void main() {
    vec2 p = points[gl_VertexID];
    gl_Position = vec4(p * 0.5, 0.0, 1.0);
    gl_PointSize = max(size, 1.0);
}

// @function harmonograph_beam_f_core fragment
// The beam's core: the colour at its alpha, a hairline added by the blend state.
// The stages keep their own block names: a block of one name in both would have to share one
// binding.
layout(std140, FRAGMENT_BUFFER(1)) uniform HarmonographBeamFragU { vec4 color; float alpha; float size; float zero0; float zero1; } beam;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = vec4(beam.color.rgb, beam.color.a * beam.alpha);
}

// @function harmonograph_beam_f_halo fragment
// The beam's halo: a round soft spot across the point, brightest at its centre, paler toward
// white in the middle so dense crossings glow.
// The stages keep their own block names: a block of one name in both would have to share one
// binding.
layout(std140, FRAGMENT_BUFFER(1)) uniform HarmonographBeamFragU { vec4 color; float alpha; float size; float zero0; float zero1; } beam;
layout(location = 0) out vec4 outColor;
void main() {
    vec2 d = gl_PointCoord * 2.0 - 1.0;
    float r2 = dot(d, d);
    if (r2 > 1.0) discard;
    float falloff = exp(-r2 * 4.0);
    vec3 tone = mix(beam.color.rgb, vec3(1.0), 0.25 * falloff);
    outColor = vec4(tone, beam.color.a * beam.alpha * falloff);
}

// @function harmonograph_present_v vertex
// The harmonograph's present covers only the ellipse its figures are confined to, widened by the
// reach of a halo and of the trail's filtering: outside it the trail is empty and the present
// would add nothing, so those pixels are not shaded at all. A fan of 32 triangles around the
// centre whose edges circumscribe the ellipse of `reach` (radii in NDC); uv as the full-screen
// triangle gives it. (The rosette, whose stamps fill the square, keeps the full-screen triangle.)
layout(std140, VERTEX_BUFFER(3)) uniform HarmonographReachU { vec4 reach; };
out vec2 vUV;
void main() {
    const int sides = 32;
    int t = gl_VertexID / 3, corner = gl_VertexID - 3 * t;
    vec2 p = vec2(0.0);
    if (corner != 0) {
        float a = 6.2831853 * float(t + corner - 1) / float(sides);
        p = reach.xy * vec2(cos(a), sin(a)) / cos(3.14159265 / float(sides));
    }
    gl_Position = vec4(p, 0.0, 1.0);
    vUV = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
}

// @function harmonograph_present_f fragment
// The square trail onto the drawable: each pixel's figure-space place (the aspect widens x, the
// fit scales both), looked up in the trail, exposed and gently tone-mapped; outside the trail
// nothing is added.
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D trail;
layout(std140, FRAGMENT_BUFFER(0)) uniform HarmonographPresentU { float aspect; float exposure; float fit; float zero; };
in vec2 vUV;
layout(location = 0) out vec4 outColor;
void main() {
    vec2 ndc = vec2(vUV.x * 2.0 - 1.0, 1.0 - vUV.y * 2.0);
    vec2 shorter = aspect >= 1.0 ? vec2(1.0 / aspect, 1.0) : vec2(1.0, aspect);
    vec2 figure = ndc / (max(fit, 1e-4) * shorter);
    vec2 tuv = vec2(figure.x * 0.25 + 0.5, 0.5 - figure.y * 0.25);
    if (any(lessThan(tuv, vec2(0.0))) || any(greaterThan(tuv, vec2(1.0)))) discard;
    vec3 c = texture(trail, tuv).rgb * exposure;
    // Most of the drawable is far from any figure: adding nothing there is skipped, which spares
    // the blend its read of the target.
    if (max(c.r, max(c.g, c.b)) < 0.002) discard;
    vec3 e = c * 1.1;
    outColor = vec4(e / (vec3(1.0) + e), 1.0);
}

// @function harmonograph_live_v vertex
// The same points straight onto the drawable: figure space scaled by the fit, the longer side
// narrowed by the aspect.
layout(std430, VERTEX_BUFFER(0)) readonly buffer HarmonographPoints { vec2 points[]; };
layout(std140, VERTEX_BUFFER(1)) uniform HarmonographBeamU { vec4 color; float alpha; float size; float zero0; float zero1; };
layout(std140, VERTEX_BUFFER(2)) uniform HarmonographViewU { float aspect; float fit; float viewZero0; float viewZero1; };
void main() {
    vec2 shorter = aspect >= 1.0 ? vec2(1.0 / aspect, 1.0) : vec2(1.0, aspect);
    gl_Position = vec4(points[gl_VertexID] * fit * shorter, 0.0, 1.0);
    gl_PointSize = max(size, 1.0);
}
