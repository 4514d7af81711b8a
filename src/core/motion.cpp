/*
 * Advances a motion record by one frame in two steps: CalcVelocity updates the angles, radius and
 * velocity that the mode uses, then Move turns them into a position. Move relies on values already
 * scaled by the game speed, so the order matters.
 */
#include "core/motion.h"

#include "core/timer.h"

void MotionInf::CalcVelocity() {
    if ((flags & kFrozen) != 0) return;
    const float g = gameSpeed;
    const float k = 1.0f - damping;
    switch (GetMode()) {
        case kModeVelocity:
            mathPolarToVec(velocity, angle, g * speed);
            // With game speed 1, speed 4 and damping 0.25 the step is 3 long; speed itself stays
            // 4.
            if (damping > 0.0f) velocity = velocity - velocity * damping;
            // The step above used the angle before this turn, so the turn shows from the next
            // frame.
            if ((flags & kTurning) != 0) angle = angle + g * rate * k;
            break;
        case kModePolar:
        case kModeEllipse:
            radius = radius + g * rate * k;
            angle = angle + g * speed * k;
            break;
        case kModeWeave:
            phase = phase + g * rate * k;
            mathPolarToVec(velocity, secondAngle, g * speed);
            velocity.z = 0.0f;
            break;
        default:
            break;
    }
}

void MotionInf::Move() {
    if ((flags & kFrozen) != 0) return;
    switch (GetMode()) {
        case kModeVelocity:
            position = position + velocity;
            break;
        case kModePolar:
            position = velocity + FVector(mathCos(angle) * radius, mathSin(angle) * radius, 0.0f);
            break;
        case kModeEllipse: {
            const Angle a = mathAngleDiff(angle, secondAngle);
            // Worked out on the ellipse's own axes and rotated afterwards; radius 50 with scaleX 2
            // gives half-axes of 100 and 50.
            FVector v(mathCos(a) * radius * scaleX, mathSin(a) * radius, 0.0f);
            vecRotate(v, v, secondAngle);
            position = velocity + v;
            break;
        }
        case kModeWeave: {
            const FVector old = position;
            centre = centre + velocity;
            const Angle d = secondAngle + kHalfPi;
            const float r = mathSin(phase) * radius * gameSpeed;
            position = centre + FVector(mathCos(d) * r, mathSin(d) * r, 0.0f);
            angle = (position - old).GetAngle();
            break;
        }
        default:
            break;
    }
    position.RoundXY();
}
