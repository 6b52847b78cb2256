// OpenGL 1.1, the part the demo draws with, over OpenGL ES 3 / WebGL 2.
// Builds for a platform without desktop OpenGL put this folder first on the
// include path; every call then goes to the layer in gl11/, which keeps the
// fixed-function state itself and draws with shaders.
#pragma once
#include "gl11/gl11.h"

// These match the plain types in the layer's signatures: a GLint array goes to Gl11_GetIntegerv's
// int pointer without a cast.
typedef unsigned int GLenum;
typedef unsigned int GLbitfield;
typedef unsigned int GLuint;
typedef int GLint;
typedef int GLsizei;
typedef unsigned char GLboolean;
typedef unsigned char GLubyte;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;
typedef double GLclampd;
typedef void GLvoid;

#define GL_FALSE 0
#define GL_TRUE 1
#define GL_NO_ERROR 0
#define GL_INVALID_ENUM 0x0500
#define GL_INVALID_VALUE 0x0501
#define GL_INVALID_OPERATION 0x0502
#define GL_STACK_OVERFLOW 0x0503
#define GL_STACK_UNDERFLOW 0x0504

// ES 3 has no quads or polygons. The layer's batches hold only GL_TRIANGLES and GL_LINES, so other
// shapes must be broken down before they reach Gl11_Triangle or Gl11_Line.
#define GL_LINES 0x0001
#define GL_LINE_STRIP 0x0003
#define GL_TRIANGLES 0x0004
#define GL_TRIANGLE_FAN 0x0006
#define GL_QUADS 0x0007
#define GL_QUAD_STRIP 0x0008
#define GL_POLYGON 0x0009

#define GL_CURRENT_BIT 0x00000001
#define GL_POLYGON_BIT 0x00000008
#define GL_LIGHTING_BIT 0x00000040
#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_VIEWPORT_BIT 0x00000800
#define GL_TRANSFORM_BIT 0x00001000
#define GL_ENABLE_BIT 0x00002000
// Serves both glPushAttrib and glClear. Gl11_Clear keeps only this bit and the depth bit, together
// 0x4100, and drops the rest of the mask.
#define GL_COLOR_BUFFER_BIT 0x00004000
#define GL_TEXTURE_BIT 0x00040000
#define GL_ALL_ATTRIB_BITS 0xFFFFFFFF

// The factors reach glBlendFuncSeparate unchanged, so they must keep the standard values. They act
// on colour only: the destination's alpha is held at 1, so after a clear GL_DST_ALPHA acts as 1
// and GL_ONE_MINUS_DST_ALPHA as 0.
#define GL_ZERO 0
#define GL_ONE 1
#define GL_SRC_COLOR 0x0300
#define GL_ONE_MINUS_SRC_COLOR 0x0301
#define GL_SRC_ALPHA 0x0302
#define GL_ONE_MINUS_SRC_ALPHA 0x0303
#define GL_DST_ALPHA 0x0304
#define GL_ONE_MINUS_DST_ALPHA 0x0305
#define GL_DST_COLOR 0x0306
#define GL_ONE_MINUS_DST_COLOR 0x0307

#define GL_NEVER 0x0200
#define GL_LESS 0x0201
#define GL_EQUAL 0x0202
#define GL_LEQUAL 0x0203
#define GL_GREATER 0x0204
#define GL_NOTEQUAL 0x0205
#define GL_GEQUAL 0x0206
#define GL_ALWAYS 0x0207

#define GL_FRONT 0x0404
#define GL_BACK 0x0405
#define GL_FRONT_AND_BACK 0x0408
#define GL_CW 0x0900
#define GL_CCW 0x0901

#define GL_CULL_FACE 0x0B44
#define GL_LIGHTING 0x0B50
#define GL_COLOR_MATERIAL 0x0B57
#define GL_DEPTH_TEST 0x0B71
#define GL_NORMALIZE 0x0BA1
#define GL_BLEND 0x0BE2
// Not a switch in ES 3: when it is off, or texture 0 is bound, the layer picks the shader program
// that samples nothing.
#define GL_TEXTURE_2D 0x0DE1
#define GL_LIGHT0 0x4000

// Gl11_GetIntegerv matches this and the three stack depths by number and answers from the layer's
// own state, so they work even while the context is lost. Other names go to the context, and with
// it lost the caller's variable is left unwritten.
#define GL_VIEWPORT 0x0BA2
#define GL_ATTRIB_STACK_DEPTH 0x0BB0
#define GL_MODELVIEW_STACK_DEPTH 0x0BA3
#define GL_PROJECTION_STACK_DEPTH 0x0BA4
#define GL_READ_BUFFER 0x0C02
// The red and blue swap in Gl11_ReadPixels steps rows by this many pixels, or by the read's width
// when it is 0: 1920 pixels make 7680 bytes.
#define GL_PACK_ROW_LENGTH 0x0D02
#define GL_PACK_ALIGNMENT 0x0D05
#define GL_UNPACK_ALIGNMENT 0x0CF5

#define GL_POINT 0x1B00
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#define GL_AMBIENT 0x1200
#define GL_DIFFUSE 0x1201
#define GL_AMBIENT_AND_DIFFUSE 0x1602
#define GL_COMPILE 0x1300
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701

#define GL_UNSIGNED_BYTE 0x1401
#define GL_RGB 0x1907
#define GL_RGBA 0x1908
#define GL_RGBA8 0x8058
// Gl11_ReadPixels reads RGBA and swaps in place: bytes 10, 20, 30, 255 become 30, 20, 10, 255.
#define GL_BGRA 0x80E1
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367

#define GL_TEXTURE_ENV 0x2300
#define GL_TEXTURE_ENV_MODE 0x2200
// With a vertex colour of 0.5 and a texel of 0.8, modulate gives 0.4 and replace 0.8. The layer
// treats any mode other than GL_REPLACE as modulate.
#define GL_MODULATE 0x2100
#define GL_REPLACE 0x1E01
#define GL_TEXTURE_MAG_FILTER 0x2800
#define GL_TEXTURE_MIN_FILTER 0x2801
#define GL_TEXTURE_WRAP_S 0x2802
#define GL_TEXTURE_WRAP_T 0x2803
#define GL_NEAREST 0x2600
#define GL_LINEAR 0x2601
#define GL_REPEAT 0x2901
#define GL_CLAMP_TO_EDGE 0x812F

// From here on the gl names are macros for the layer's functions. The layer's own drawing code
// includes the ES header instead, since there glClear has to mean the context's call.
#define glBegin Gl11_Begin
#define glEnd Gl11_End
#define glVertex2f Gl11_Vertex2f
#define glVertex2i Gl11_Vertex2i
#define glVertex3f Gl11_Vertex3f
#define glVertex3fv Gl11_Vertex3fv
#define glVertex3i Gl11_Vertex3i
#define glColor3f Gl11_Color3f
#define glColor3ub Gl11_Color3ub
#define glColor4f Gl11_Color4f
#define glColor4fv Gl11_Color4fv
#define glColor4ub Gl11_Color4ub
#define glColor4ubv Gl11_Color4ubv
#define glNormal3f Gl11_Normal3f
#define glNormal3fv Gl11_Normal3fv
#define glTexCoord2f Gl11_TexCoord2f
#define glRectf Gl11_Rectf
#define glRecti Gl11_Recti

#define glMatrixMode Gl11_MatrixMode
#define glLoadIdentity Gl11_LoadIdentity
#define glPushMatrix Gl11_PushMatrix
#define glPopMatrix Gl11_PopMatrix
#define glTranslatef Gl11_Translatef
#define glRotatef Gl11_Rotatef
#define glScalef Gl11_Scalef
#define glFrustum Gl11_Frustum
#define glViewport Gl11_Viewport
#define glDepthRange Gl11_DepthRange

#define glEnable Gl11_Enable
#define glDisable Gl11_Disable
#define glPushAttrib Gl11_PushAttrib
#define glPopAttrib Gl11_PopAttrib
#define glPolygonMode Gl11_PolygonMode
#define glFrontFace Gl11_FrontFace
#define glColorMaterial Gl11_ColorMaterial
#define glBlendFunc Gl11_BlendFunc
#define glDepthFunc Gl11_DepthFunc
#define glDepthMask Gl11_DepthMask
#define glClearColor Gl11_ClearColor
#define glClear Gl11_Clear

#define glGenLists Gl11_GenLists
#define glDeleteLists Gl11_DeleteLists
#define glIsList Gl11_IsList
#define glNewList Gl11_NewList
#define glEndList Gl11_EndList
// While a list is being compiled, calls such as glClear and glBindTexture are recorded instead of
// carried out.
#define glCallList Gl11_CallList

#define glGenTextures Gl11_GenTextures
#define glDeleteTextures Gl11_DeleteTextures
// Only notes the name; the context's binding changes when a batch is drawn or an upload needs it.
#define glBindTexture Gl11_BindTexture
#define glTexParameteri Gl11_TexParameteri
#define glTexImage2D Gl11_TexImage2D
#define glCopyTexSubImage2D Gl11_CopyTexSubImage2D
#define glTexEnvi Gl11_TexEnvi

#define glGetIntegerv Gl11_GetIntegerv
#define glGetError Gl11_GetError
#define glPixelStorei Gl11_PixelStorei
#define glReadBuffer Gl11_ReadBuffer
#define glReadPixels Gl11_ReadPixels
#define glFinish Gl11_Finish
// Hands the waiting batches to the context, as glFinish does before it also waits for the context
// to complete them.
#define glFlush Gl11_Flush
