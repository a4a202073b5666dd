// The harmonic filaments skin: every strand is a closed curve made here from its 96-byte record,
// a triangle strip of two vertices per sample (one each side of the curve), so the CPU sends no
// geometry at all. Positions are worked out in a square space (y from -1 to 1, x stretched by
// the aspect) so strands stay round on wide drawables, and only then squeezed into clip space.

// @function filament_v vertex
layout(std140, VERTEX_BUFFER(0)) uniform FilamentU {
    vec4 tint; vec2 anchor; vec2 touch; float radius; float windA; float windB; float spin;
    float phase; float petals; float curl; float width; float alpha; float time; float aspect;
    float touchActive; uint samples; uint reserved0; uint reserved1; uint reserved2;
};
out float vAcross;

// The curve at parameter u (0..1 once round): two circular motions of windA and windB turns,
// whose sum closes after one turn, its radius rippled by the petals, a slow time-varying curl.
vec2 strand(float u) {
    float th = 6.2831853 * u;
    vec2 a = vec2(cos(windA * th), sin(windA * th));
    vec2 b = vec2(cos(windB * th + phase), -sin(windB * th + phase));
    float ripple = 0.8 + 0.2 * cos(petals * th + phase + 0.7 * time);
    vec2 p = (0.62 * a + 0.38 * b) * ripple;
    p += curl * vec2(sin(7.0 * th + 1.3 * time), cos(5.0 * th - 1.1 * time)) / max(radius, 1e-3);
    float rot = spin * time + phase;
    float c = cos(rot), s = sin(rot);
    return anchor + radius * vec2(c * p.x - s * p.y, s * p.x + c * p.y);
}

// While the finger is down, the strand leans toward it, most where it is nearest.
vec2 bend(vec2 p, vec2 finger) {
    if (touchActive < 0.5) return p;
    vec2 d = finger - p;
    return p + d * 0.45 * exp(-dot(d, d) * 1.2);
}

void main() {
    float n = float(max(samples, 2u));
    int i = gl_VertexID >> 1;
    float side = (gl_VertexID & 1) == 0 ? 1.0 : -1.0;
    float u = float(i) / (n - 1.0);
    vec2 finger = vec2(touch.x * aspect, touch.y);
    vec2 p = bend(strand(u), finger);
    vec2 q = bend(strand(u + 0.5 / n), finger);
    vec2 r = bend(strand(u - 0.5 / n), finger);
    vec2 t = q - r;
    float len = length(t);
    vec2 normal = len > 1e-6 ? vec2(-t.y, t.x) / len : vec2(0.0, 1.0);
    p += normal * side * width * 0.5;
    gl_Position = vec4(p.x / max(aspect, 1e-4), p.y, 0.0, 1.0);
    vAcross = side;
}

// @function filament_f fragment
// Its own block name: a block of one name in both stages would have to share one binding.
layout(std140, FRAGMENT_BUFFER(0)) uniform FilamentFragU {
    vec4 tint; vec2 anchor; vec2 touch; float radius; float windA; float windB; float spin;
    float phase; float petals; float curl; float width; float alpha; float time; float aspect;
    float touchActive; uint samples; uint reserved0; uint reserved1; uint reserved2;
} strand;
in float vAcross;
layout(location = 0) out vec4 outColor;
void main() {
    float x = abs(vAcross);
    float falloff = exp(-x * x * 3.5);
    outColor = vec4(strand.tint.rgb, strand.tint.a * strand.alpha * falloff);
}
