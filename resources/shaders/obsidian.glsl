// The obsidian bloom skin: a power-8 fractal bulb ray-marched at a fraction of the drawable, its
// colour into one attachment and the world position of each hit into the other; a reprojection
// that finds every hit in the previous frame and folds the new colour into the history there; and
// a present that upscales the history, tone-maps it and lays it on a dark ground. Field and history
// hold linear light.
//
// The camera looks down -z from (0, 0, camDist) turned by `rot`; a view ray through the point p of
// the picture (p.y up, p.x scaled by the aspect, both -1..1 over the height) is (p, -1.8), so the
// bulb's bounding sphere (radius^2 1.9) projects to the circle the renderer's scissor assumes.

// @function mbulb_fs_v vertex
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function mbulb_field_f fragment
// The five switches; a compilation without them (the library's own) takes the richest set.
#ifndef MBULB_HALO
#define MBULB_HALO 1
#endif
#ifndef MBULB_COARSE
#define MBULB_COARSE 0
#endif
#ifndef MBULB_OCCLUSION
#define MBULB_OCCLUSION 1
#endif
#ifndef MBULB_SPECULAR
#define MBULB_SPECULAR 1
#endif
#ifndef MBULB_NODULES
#define MBULB_NODULES 1
#endif

#if MBULB_COARSE
const int kSteps = 56;
const int kIterations = 5;
#else
const int kSteps = 72;
const int kIterations = 6;
#endif
const float kFocal = 1.8;
const float kBound2 = 1.8999865;

layout(std140, FRAGMENT_BUFFER(0)) uniform ObsidianFieldU {
    vec4 rot0; vec4 rot1; vec4 rot2;
    vec2 resolution; vec2 jitter;
    float camDist; float time; float energy; float level;
    vec4 glow;
    vec4 noduleDir[4];
    vec4 noduleColor[4];
};
in vec2 vUV;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outHit;

// The bulb's distance estimate; `trap` is the orbit's closest squared approach to the origin.
float bulb(vec3 p, out float trap) {
    vec3 z = p;
    float dr = 1.0;
    float r = length(z);
    trap = 1e9;
    for (int i = 0; i < kIterations; ++i) {
        if (r > 2.0) break;
        float theta = acos(clamp(z.z / max(r, 1e-6), -1.0, 1.0)) * 8.0;
        float phi = atan(z.y, z.x) * 8.0;
        float r2 = r * r, r4 = r2 * r2;
        dr = r4 * r2 * r * 8.0 * dr + 1.0;
        float st = sin(theta);
        z = r4 * r4 * vec3(st * cos(phi), st * sin(phi), cos(theta)) + p;
        trap = min(trap, dot(z, z));
        r = length(z);
    }
    return 0.5 * log(max(r, 1e-6)) * r / dr;
}

// The bumps the nodules raise along their directions, by envelope and amplitude.
float nodules(vec3 p) {
    float bump = 0.0;
#if MBULB_NODULES
    vec3 n = p / max(length(p), 1e-6);
    for (int k = 0; k < 4; ++k) {
        if (noduleDir[k].w < 0.0) continue;
        float s = dot(n, noduleDir[k].xyz);
        bump += noduleDir[k].w * noduleColor[k].a * exp((s - 1.0) * 60.0);
    }
#endif
    return 0.09 * bump;
}

float field(vec3 p, out float trap) {
    return bulb(p, trap) - nodules(p);
}

void main() {
    mat3 rot = mat3(rot0.xyz, rot1.xyz, rot2.xyz);
    vec2 pixel = vUV * resolution + jitter;
    vec2 p = (pixel / resolution * 2.0 - 1.0) * vec2(resolution.x / max(resolution.y, 1.0), 1.0);
    p.y = -p.y;
    vec3 ro = rot * vec3(0.0, 0.0, camDist);
    vec3 rd = rot * normalize(vec3(p, -kFocal));

    // Only the stretch inside the bounding sphere is marched.
    float b = dot(ro, rd);
    float c = dot(ro, ro) - kBound2;
    float disc = b * b - c;
    outColor = vec4(0.0);
    outHit = vec4(0.0);
    if (disc <= 0.0) return;
    float spread = sqrt(disc);
    float tNear = max(-b - spread, 0.0), tFar = -b + spread;
    // The ray's closest approach to the centre fades the halo out before the sphere's rim.
    float closest = sqrt(max(c + kBound2 - b * b, 0.0));

    float pixelAngle = 2.0 / (resolution.y * kFocal);
    float t = tNear;
    float trap = 1.0;
    float nearest = 1e9;
    bool hit = false;
    for (int i = 0; i < kSteps; ++i) {
        vec3 q = ro + rd * t;
        float d = field(q, trap);
        nearest = min(nearest, d);
        if (d < max(t * pixelAngle * 0.6, 1e-4)) {
            hit = true;
            break;
        }
        t += d * 0.9;
        if (t > tFar) break;
    }

    vec3 light = glow.rgb * energy;
    if (!hit) {
        vec3 colour = vec3(0.0);
#if MBULB_HALO
        float fade = 1.0 - smoothstep(0.95, 1.35, closest);
        colour = light * glow.a * 0.2 * exp(-nearest * 16.0) * fade;
#endif
        outColor = vec4(colour, 1.0);
        return;
    }

    vec3 pos = ro + rd * t;
    // The normal from four estimates at the corners of a tetrahedron.
    float e = max(t * pixelAngle, 2e-4), unused;
    const vec2 k = vec2(1.0, -1.0);
    vec3 normal = normalize(k.xyy * field(pos + k.xyy * e, unused) + k.yyx * field(pos + k.yyx * e, unused) +
                            k.yxy * field(pos + k.yxy * e, unused) + k.xxx * field(pos + k.xxx * e, unused));

    // Veined marble: the orbit trap picks between the dark stone and its pale veins.
    float vein = clamp(sqrt(trap) * 0.9 - 0.15, 0.0, 1.0);
    vec3 stone = mix(vec3(0.018, 0.017, 0.016), vec3(0.5, 0.472, 0.438), vein * vein);
    vec3 toLight = normalize(rot * vec3(0.45, 0.7, 0.55));
    float diffuse = max(dot(normal, toLight), 0.0);
    float occlusion = 1.0;
#if MBULB_OCCLUSION
    occlusion = clamp(0.35 + 0.65 * sqrt(trap), 0.0, 1.0);
#endif
    vec3 colour = stone * (0.08 + diffuse * light * 1.6) * occlusion;
    // The rim catches the glow, breathing slowly with the level.
    float rim = pow(1.0 - max(dot(normal, -rd), 0.0), 3.0);
    colour += light * glow.a * rim * (0.55 + 0.25 * sin(time * 0.7 + vein * 6.0) + 0.4 * level);
#if MBULB_SPECULAR
    vec3 halfway = normalize(toLight - rd);
    colour += light * pow(max(dot(normal, halfway), 0.0), 48.0) * 0.6;
#endif
#if MBULB_NODULES
    vec3 n = pos / max(length(pos), 1e-6);
    for (int j = 0; j < 4; ++j) {
        if (noduleDir[j].w < 0.0) continue;
        float s = dot(n, noduleDir[j].xyz);
        colour += noduleColor[j].rgb * (noduleDir[j].w * noduleColor[j].a * 2.0 * exp((s - 1.0) * 45.0));
    }
#endif
    outColor = vec4(colour, 1.0);
    outHit = vec4(pos, t);
}

// @function mbulb_reproject_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform ObsidianReprojectU {
    vec4 prevRotT0; vec4 prevRotT1; vec4 prevRotT2;
    vec2 resolution; vec2 prevJitter;
    float prevDist; float blend; float tolerance; float padding;
};
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D newColour;
layout(FRAGMENT_TEXTURE(1)) uniform sampler2D newHit;
layout(FRAGMENT_TEXTURE(2)) uniform sampler2D prevHistory;
layout(FRAGMENT_TEXTURE(3)) uniform sampler2D prevHit;
in vec2 vUV;
layout(location = 0) out vec4 outColor;
void main() {
    ivec2 texel = ivec2(vUV * resolution);
    vec3 fresh = texelFetch(newColour, texel, 0).rgb;
    vec4 hit = texelFetch(newHit, texel, 0);
    vec3 history = fresh;
    if (blend < 1.0) {
        if (hit.w > 0.0) {
            // Where the hit sat in the previous frame's picture.
            vec3 view = mat3(prevRotT0.xyz, prevRotT1.xyz, prevRotT2.xyz) * hit.xyz - vec3(0.0, 0.0, prevDist);
            if (view.z < -1e-3) {
                vec2 p = view.xy * (1.8 / -view.z);
                float aspect = resolution.x / max(resolution.y, 1.0);
                vec2 uv = vec2(p.x / aspect, -p.y) * 0.5 + 0.5;
                vec2 sampleUV = uv - prevJitter / resolution;
                if (all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)))) {
                    vec4 before = texture(prevHit, sampleUV);
                    // History of a different surface (uncovered, or moved past tolerance) is dropped.
                    if (before.w > 0.0 && distance(before.xyz, hit.xyz) <= tolerance)
                        history = texture(prevHistory, uv).rgb;
                }
            }
        } else if (texelFetch(prevHit, texel, 0).w <= 0.0) {
            // Empty space both times: the faint halo settles in place.
            history = texelFetch(prevHistory, texel, 0).rgb;
        }
    }
    outColor = vec4(mix(history, fresh, blend), 1.0);
}

// @function mbulb_present_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform ObsidianPresentU { float aspect; };
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D history;
in vec2 vUV;
layout(location = 0) out vec4 outColor;
void main() {
    vec3 c = max(texture(history, vUV).rgb, vec3(0.0));
    c = 1.0 - exp(-c * 1.4);
    c = pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2));
    // The polished ground, a shade lighter towards the middle of the view.
    float d = length((vUV - 0.5) * vec2(aspect, 1.0));
    vec3 ground = vec3(0.018, 0.017, 0.016) * (1.6 - d);
    outColor = vec4(c + ground * (1.0 - c), 1.0);
}
