// The pen skins: glowing lines of additive light. Vertices are float2 clip-space points at vertex
// index 0; the 32-byte record of the draw rides at vertex and fragment index 1. A halo pass draws
// each vertex as a round spot of `size` pixels fading to nothing at its rim; a core pass draws the
// 1-pixel line through the same vertices. The scope's and the spiral's figures are scaled by the
// record's `scale` and kept round on a drawable that is wider (or taller) than square.

// @function trace_v vertex
layout(std430, VERTEX_BUFFER(0)) readonly buffer PenVertices { vec2 points[]; };
layout(std140, VERTEX_BUFFER(1)) uniform TraceVertexRecord {
    vec4 color;
    float alpha;
    float size;
    float zero0;
    float zero1;
} u;
void main() {
    vec2 p = points[gl_VertexID];
    gl_Position = vec4(p, 0.0, 1.0);
    gl_PointSize = max(u.size, 1.0);
}

// @function trace_f_core fragment
layout(std140, FRAGMENT_BUFFER(1)) uniform TraceCoreRecord {
    vec4 color;
    float alpha;
    float size;
    float zero0;
    float zero1;
} u;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = vec4(u.color.rgb, u.color.a * u.alpha);
}

// @function trace_f_halo fragment
layout(std140, FRAGMENT_BUFFER(1)) uniform TraceHaloRecord {
    vec4 color;
    float alpha;
    float size;
    float zero0;
    float zero1;
} u;
layout(location = 0) out vec4 outColor;
void main() {
    float r = length(gl_PointCoord * 2.0 - 1.0);
    if (r >= 1.0) {
        discard;
    }
    // Strongest at the centre, nothing at the rim.
    float fall = 1.0 - r;
    outColor = vec4(u.color.rgb, u.color.a * u.alpha * fall * fall);
}

// @function scope_v vertex
layout(std430, VERTEX_BUFFER(0)) readonly buffer PenVertices { vec2 points[]; };
layout(std140, VERTEX_BUFFER(1)) uniform ScopeVertexRecord {
    vec4 color;
    float aspect;
    float alpha;
    float size;
    float scale;
} u;
void main() {
    vec2 p = points[gl_VertexID];
    // The figure's unit square fits the shorter side, so circles stay circles.
    vec2 q = p * u.scale;
    if (u.aspect >= 1.0) {
        q.x /= u.aspect;
    } else {
        q.y *= u.aspect;
    }
    gl_Position = vec4(q, 0.0, 1.0);
    gl_PointSize = max(u.size, 1.0);
}

// @function scope_f_core fragment
layout(std140, FRAGMENT_BUFFER(1)) uniform ScopeCoreRecord {
    vec4 color;
    float aspect;
    float alpha;
    float size;
    float scale;
} u;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = vec4(u.color.rgb, u.color.a * u.alpha);
}

// @function scope_f_halo fragment
layout(std140, FRAGMENT_BUFFER(1)) uniform ScopeHaloRecord {
    vec4 color;
    float aspect;
    float alpha;
    float size;
    float scale;
} u;
layout(location = 0) out vec4 outColor;
void main() {
    float r = length(gl_PointCoord * 2.0 - 1.0);
    if (r >= 1.0) {
        discard;
    }
    // Strongest at the centre, nothing at the rim.
    float fall = 1.0 - r;
    outColor = vec4(u.color.rgb, u.color.a * u.alpha * fall * fall);
}

// @function seismograph_v vertex
layout(std430, VERTEX_BUFFER(0)) readonly buffer PenVertices { vec2 points[]; };
layout(std140, VERTEX_BUFFER(1)) uniform SeismographVertexRecord {
    vec4 color;
    float alpha;
    float size;
    float zero0;
    float zero1;
} u;
void main() {
    vec2 p = points[gl_VertexID];
    gl_Position = vec4(p, 0.0, 1.0);
    gl_PointSize = max(u.size, 1.0);
}

// @function seismograph_f_core fragment
layout(std140, FRAGMENT_BUFFER(1)) uniform SeismographCoreRecord {
    vec4 color;
    float alpha;
    float size;
    float zero0;
    float zero1;
} u;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = vec4(u.color.rgb, u.color.a * u.alpha);
}

// @function seismograph_f_halo fragment
layout(std140, FRAGMENT_BUFFER(1)) uniform SeismographHaloRecord {
    vec4 color;
    float alpha;
    float size;
    float zero0;
    float zero1;
} u;
layout(location = 0) out vec4 outColor;
void main() {
    float r = length(gl_PointCoord * 2.0 - 1.0);
    if (r >= 1.0) {
        discard;
    }
    // Strongest at the centre, nothing at the rim.
    float fall = 1.0 - r;
    outColor = vec4(u.color.rgb, u.color.a * u.alpha * fall * fall);
}

// @function string_weave_v vertex
layout(std430, VERTEX_BUFFER(0)) readonly buffer PenVertices { vec2 points[]; };
layout(std140, VERTEX_BUFFER(1)) uniform StringWeaveVertexRecord {
    vec4 color;
    float aspect;
    float alpha;
    float size;
    float scale;
} u;
void main() {
    vec2 p = points[gl_VertexID];
    // The figure's unit square fits the shorter side, so circles stay circles.
    vec2 q = p * u.scale;
    if (u.aspect >= 1.0) {
        q.x /= u.aspect;
    } else {
        q.y *= u.aspect;
    }
    gl_Position = vec4(q, 0.0, 1.0);
    gl_PointSize = max(u.size, 1.0);
}

// @function string_weave_f_core fragment
layout(std140, FRAGMENT_BUFFER(1)) uniform StringWeaveCoreRecord {
    vec4 color;
    float aspect;
    float alpha;
    float size;
    float scale;
} u;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = vec4(u.color.rgb, u.color.a * u.alpha);
}

// @function string_weave_f_halo fragment
layout(std140, FRAGMENT_BUFFER(1)) uniform StringWeaveHaloRecord {
    vec4 color;
    float aspect;
    float alpha;
    float size;
    float scale;
} u;
layout(location = 0) out vec4 outColor;
void main() {
    float r = length(gl_PointCoord * 2.0 - 1.0);
    if (r >= 1.0) {
        discard;
    }
    // Strongest at the centre, nothing at the rim.
    float fall = 1.0 - r;
    outColor = vec4(u.color.rgb, u.color.a * u.alpha * fall * fall);
}
