#version 440
// A blurred rounded box: the shadow of a highlighted control, drawn in one pass without an offscreen
// copy of the control.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 color;
    vec2 itemSize;
    vec4 box;      // x, y, width, height of the casting box inside the item
    float radius;
    float sigma;
};

float erfApprox(float x)
{
    float s = sign(x);
    float a = abs(x);
    float t = 1.0 + (0.278393 + (0.230389 + 0.078108 * (a * a)) * a) * a;
    t *= t;
    return s - s / (t * t);
}

void main()
{
    vec2 p = qt_TexCoord0 * itemSize - (box.xy + box.zw * 0.5);
    vec2 half_ = box.zw * 0.5;
    float r = min(radius, min(half_.x, half_.y));
    vec2 q = abs(p) - half_ + vec2(r);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float a = 0.5 - 0.5 * erfApprox(d / (max(sigma, 0.01) * 1.41421356));
    fragColor = color * (a * qt_Opacity);
}
